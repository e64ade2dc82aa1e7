#pragma once

#include "app/base/localization.h"

#include <QWidget>

#include <functional>
#include <map>

class QRadioButton;

namespace kaliro {
class PageNavigator;
class PreferenceStore;
}

namespace kaliro::frame {

// The languages, Chinese then English, as radio tiles under the app bar "Language"
// (whichever layout it opens in); the language in effect is selected. A choice is
// stored in language and then told (`stored`), so the root relabels the whole window,
// this page included, which stays open. Its back button takes it off `navigator`.
class LanguagePage final : public QWidget {
    Q_OBJECT
public:
    LanguagePage(PreferenceStore& prefs, PageNavigator& navigator, std::function<void()> stored = {},
                 QWidget* parent = nullptr);

    QRadioButton* tile(Language language) const { return m_tiles.at(language); }

private:
    std::map<Language, QRadioButton*> m_tiles;
};

}  // namespace kaliro::frame
