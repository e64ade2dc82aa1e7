/*
 * Builds the style sheet text for a colour scheme by filling the named colours into one fixed
 * template. The scheme's colours and the shades derived from them go into a table keyed by role
 * name. A single pass over the template then copies the plain text and turns each role into colour
 * text through cssColor. No state but the compiled pattern is kept between calls, so a changed
 * scheme needs a new call. Rule order in the template matters: of two equally specific rules the
 * later wins, which is how a checked navigation entry keeps its selected background while hovered.
 */
#include "app/base/views/theme_style_sheet.h"

#include <QHash>
#include <QRegularExpression>

namespace kaliro {
namespace {

// Works on its own copy, so the scheme's colour stays as it was. The alpha is replaced, not
// multiplied: a colour that was already translucent ends up with exactly the given alpha.
QColor withAlpha(QColor color, double alpha)
{
    // The alpha is a fraction from 0 to 1, and 0.08 reads back as 20 of 255. Qt 6 takes a float
    // here, so the cast makes the narrowing explicit.
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Written with @role placeholders so the rules read like the design they follow.
constexpr const char* kTemplate = R"(
QWidget { color: @onSurface; }
QWidget#appRoot, QWidget#dragStrip, QWidget#compactTitleBar { background: @surface; }
QWidget#wideNavigationDrawer, QWidget#compactNavigationRail, QWidget#navigationBar, QWidget#homePanelDrawer {
  background: @surfaceContainerLow;
}
QToolButton#navigationEntry { border: none; border-radius: 16px; padding: 4px 12px; }
QToolButton#navigationEntry:hover { background: @hoverOnSurface; }
QToolButton#navigationEntry:checked { background: @selectedContainer; color: @primary; font-weight: 600; }
QToolButton#navigationEntry[navigationForm="drawer"] { border-radius: 24px; padding: 12px 16px; }
QToolButton#navigationEntry[navigationForm="rail"] { padding: 4px 2px; }
QLabel[textStyle="display"] { font-size: 28pt; font-weight: 600; color: @onSurface; }
QLabel[textStyle="title"] { font-size: 14pt; font-weight: 500; }
QLabel[textStyle="small"] { font-size: 8.5pt; color: @onSurfaceVariant; }
QLabel[textStyle="secondary"] { color: @onSurfaceVariant; }
QLabel[textStyle="error"] { font-size: 8.5pt; color: @error; }
QLabel[textStyle="errorLine"] { color: @error; }
QFrame[divider="true"] { background: @outlineVariant; border: none; min-height: 1px; max-height: 1px; }
QFrame[outlined="true"] { border: 1px solid @outlineVariant; border-radius: 10px; }
QFrame[outlined="true"] QLabel { border: none; }
QFrame[verticalDivider="true"] { background: @outlineVariant; border: none; min-width: 1px; max-width: 1px; }

QPushButton {
  background: @surfaceContainerHigh; color: @onSurface; border: 1px solid @outlineVariant;
  border-radius: 18px; padding: 8px 20px; min-height: 20px;
}
QPushButton:hover { background: @hoverOnSurface; }
QPushButton:pressed { background: @pressOnSurface; }
QPushButton:disabled { color: @disabledText; border-color: @disabledBorder; }
QPushButton[variant="filled"] { background: @primary; color: @onPrimary; border: none; }
QPushButton[variant="filled"]:hover { background: @primaryHover; }
QPushButton[variant="text"] { background: transparent; color: @primary; border: none; padding: 8px 12px; }
QPushButton[variant="text"]:hover { background: @hoverPrimary; }
QPushButton[variant="tonal"] { background: @secondaryContainer; color: @onSecondaryContainer; border: none; }
QPushButton[variant="tonal"]:hover { background: @secondaryContainerHover; }

QPushButton[variant="chip"] {
  background: transparent; color: @onSurfaceVariant; border: 1px solid @outline; border-radius: 8px;
  padding: 5px 14px; min-height: 20px; font-weight: 500;
}
QPushButton[variant="chip"]:hover { background: @hoverOnSurface; }
QPushButton[variant="chip"][selected="true"], QPushButton[variant="chip"]:checked {
  background: @secondaryContainer; color: @onSecondaryContainer; border-color: @secondaryContainer;
}
QPushButton[variant="chip"][selected="true"]:hover, QPushButton[variant="chip"]:checked:hover { background: @secondaryContainerHover; }

QPushButton#settingTile, QPushButton#languageTile, QPushButton#licenseTile {
  background: transparent; border: none; border-radius: 10px; padding: 0; margin: 1px 0; min-height: 0;
}
QPushButton#settingTile:hover, QPushButton#languageTile:hover, QPushButton#licenseTile:hover { background: @hoverOnSurface; }
QPushButton#settingTile[selected="true"] { background: @selectedContainer; }
QPushButton#settingTile[selected="true"] QLabel { color: @primary; font-weight: 600; }
QLabel[textStyle="chip"] { border: 1px solid @outline; border-radius: 8px; padding: 5px 14px; }
/* The style's own radio ring is drawn in window shades that vanish on a dark surface. */
QRadioButton { spacing: 12px; padding: 0 12px; }
QRadioButton::indicator {
  width: 14px; height: 14px; border: 2px solid @onSurfaceVariant; border-radius: 9px; background: transparent;
}
QRadioButton::indicator:checked {
  border-color: @primary;
  background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 @primary, stop: 0.55 @primary,
                              stop: 0.6 transparent, stop: 1 transparent);
}
QRadioButton:checked { color: @primary; font-weight: 600; }
QRadioButton:hover { background: @hoverOnSurface; border-radius: 10px; }

QFrame#card { background: @surfaceContainerLow; border: 1px solid @outlineVariant; border-radius: 12px; }
QFrame#innerCard { background: @surfaceContainer; border: none; border-radius: 10px; }
QFrame#card QLabel { background: transparent; }
QLabel[textStyle="cardTitle"] { font-size: 11pt; font-weight: 600; color: @onSurface; }
QLabel[textStyle="subtitle"] { font-weight: 500; color: @onSurfaceVariant; }
QLabel[textStyle="placeholder"] {
  color: @onSurfaceVariant; border: 1px dashed @outlineVariant; border-radius: 8px; padding: 10px;
}
QToolButton[variant="tonalIcon"] {
  background: @secondaryContainer; border: none; border-radius: 15px; min-width: 30px; max-width: 30px;
  min-height: 30px; max-height: 30px;
}
QToolButton[variant="tonalIcon"]:hover { background: @secondaryContainerHover; }
QToolButton[variant="plainIcon"] { background: transparent; border: none; border-radius: 16px; padding: 6px; }
QToolButton[variant="plainIcon"]:hover { background: @hoverOnSurface; }
QToolButton::menu-indicator { image: none; width: 0; }
QPushButton[variant="error"] { background: @errorContainer; color: @onErrorContainer; border: none; }

QToolButton[variant="icon"] { background: transparent; border: none; border-radius: 18px; padding: 6px; }
QToolButton[variant="icon"]:hover { background: @hoverOnSurface; }
QToolButton[variant="icon"]::menu-indicator { image: none; }
QFrame#nodeTableHeader {
  background: @surfaceContainer; border: none; border-bottom: 1px solid @outlineVariant;
  border-top-left-radius: 12px; border-top-right-radius: 12px;
}

QToolButton#titleBarButton {
  background: transparent; border: none; border-radius: 8px; padding: 6px; min-width: 20px; min-height: 20px;
}
QToolButton#titleBarButton:hover { background: @hoverOnSurface; }
QToolButton#titleBarButton:pressed { background: @pressOnSurface; }
QToolButton#titleBarButton[closeButton="true"]:hover { background: @error; }

QFrame#messageBar { background: @inverseSurface; border-radius: 6px; }
QFrame#messageBar QLabel { color: @inverseOnSurface; background: transparent; }
QPushButton#messageBarAction { color: @inversePrimary; background: transparent; border: none; border-radius: 4px;
                               padding: 6px 8px; font-weight: 600; }
QPushButton#messageBarAction:hover { background: @hoverInverse; }

QMenu { background: @surfaceContainer; border: 1px solid @outlineVariant; border-radius: 8px; padding: 6px 0;
        min-width: 112px; max-width: 280px; }
QMenu::item { min-height: 48px; padding: 0 12px; background: transparent; color: @onSurface; }
QMenu::item:selected { background: @hoverOnSurface; }
QMenu::item:disabled { color: @disabledText; }
QMenu::separator { height: 1px; background: @outlineVariant; margin: 6px 0; }

QToolTip { background: @inverseSurface; color: @inverseOnSurface; border: none; padding: 4px 8px; border-radius: 4px; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox {
  background: @surfaceContainerLow; color: @onSurface; border: 1px solid @outline; border-radius: 6px;
  padding: 6px 10px; selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus { border: 2px solid @primary; padding: 5px 9px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 20px; border: none; background: transparent; }
QComboBox::down-arrow { image: url(:/assets/icons/drop_down_arrow.svg); width: 12px; height: 12px; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: @outlineVariant; border-radius: 5px; min-height: 32px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:horizontal { background: @outlineVariant; border-radius: 5px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QMessageBox, QDialog { background: @surfaceContainerHigh; }
)";

}  // namespace

// Chooses the form by the alpha rounded to 8 bits. With the scheme's onSurface at black, the 8
// percent hover shade becomes rgba(0, 0, 0, 20), while the opaque colour itself becomes #000000.
QString cssColor(const QColor& color)
{
    // The hex form has no alpha digits, so it may be used for opaque colours alone; a translucent
    // one would come out solid.
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // The alpha is written as an integer from 0 to 255, a scale Qt style sheets accept, and not as
    // the 0 to 1 fraction of web CSS. An alpha of 0.12 is therefore written as 31.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// The result depends on the scheme alone. To add a colour to the template, add its role to the
// table here as well; the lookup below does not fail on an unknown name, it paints it magenta.
QString themeStyleSheet(const ColorScheme& c)
{
    // Keys are the template's names without the @. The hover, press, selected and disabled shades
    // are the base colour made translucent, so they tint whatever lies beneath. The two opaque
    // hover shades depend on the scheme: in Qt a darker() factor below 100 lightens and a
    // lighter() factor below 100 darkens. So secondaryContainer gets about 25 percent brighter in
    // a dark scheme (80) and slightly darker in a light one (106), while primary gets darker in a
    // dark scheme (90) and brighter in a light one (110).
    const QHash<QString, QColor> roles{
        {QStringLiteral("onSurface"), c.onSurface},
        {QStringLiteral("onSurfaceVariant"), c.onSurfaceVariant},
        {QStringLiteral("surface"), c.surface},
        {QStringLiteral("surfaceContainerLow"), c.surfaceContainerLow},
        {QStringLiteral("surfaceContainer"), c.surfaceContainer},
        {QStringLiteral("surfaceContainerHigh"), c.surfaceContainerHigh},
        {QStringLiteral("outline"), c.outline},
        {QStringLiteral("outlineVariant"), c.outlineVariant},
        {QStringLiteral("primary"), c.primary},
        {QStringLiteral("onPrimary"), c.onPrimary},
        {QStringLiteral("secondaryContainer"), c.secondaryContainer},
        {QStringLiteral("onSecondaryContainer"), c.onSecondaryContainer},
        {QStringLiteral("secondaryContainerHover"), c.secondaryContainer.darker(c.dark ? 80 : 106)},
        {QStringLiteral("error"), c.error},
        {QStringLiteral("errorContainer"), c.errorContainer},
        {QStringLiteral("onErrorContainer"), c.onErrorContainer},
        {QStringLiteral("secondaryContainer"), c.secondaryContainer},
        {QStringLiteral("onSecondaryContainer"), c.onSecondaryContainer},
        {QStringLiteral("inverseSurface"), c.inverseSurface},
        {QStringLiteral("inverseOnSurface"), c.inverseOnSurface},
        {QStringLiteral("inversePrimary"), c.inversePrimary},
        {QStringLiteral("hoverInverse"), withAlpha(c.inverseOnSurface, 0.12)},
        {QStringLiteral("hoverOnSurface"), withAlpha(c.onSurface, 0.08)},
        {QStringLiteral("pressOnSurface"), withAlpha(c.onSurface, 0.12)},
        {QStringLiteral("hoverPrimary"), withAlpha(c.primary, 0.08)},
        {QStringLiteral("selectedContainer"), withAlpha(c.primary, 0.16)},
        {QStringLiteral("primaryHover"), c.primary.lighter(c.dark ? 90 : 110)},
        {QStringLiteral("disabledText"), withAlpha(c.onSurface, 0.38)},
        {QStringLiteral("disabledBorder"), withAlpha(c.onSurface, 0.12)},
    };
    // Some sizes in the template belong together. A focused field has a 2px border and 5px 9px
    // padding against 1px and 6px 10px at rest, so both add up to 7px and 11px and the text does
    // not shift on focus. The radio indicator is 14px plus two 2px borders, 18px across, so its
    // 9px radius makes a circle.
    QString sheet = QString::fromUtf8(kTemplate);
    // The greedy match takes the whole name, so @surfaceContainerLow is never mistaken for
    // @surface followed by plain text, as replacing role after role could do. Names may hold
    // letters only: a digit or hyphen would end the name early and stay in the sheet as text.
    // Being static, the pattern is compiled once.
    static const QRegularExpression placeholder(QStringLiteral("@([A-Za-z]+)"));
    QString result;
    // End of the last placeholder handled, as an offset into the template and not into the result,
    // whose length differs.
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(sheet); it.hasNext();) {
        const auto match = it.next();
        // Copies the text between two placeholders. In the first round the template's opening
        // newline and "QWidget { color: " give 18 characters, @onSurface spans 18 to 28, and the
        // next round copies from 28 on.
        result += sheet.mid(last, match.capturedStart() - last);
        // A role missing from the table shows as glaring magenta instead of leaving an invalid
        // rule. The inserted text is not scanned again.
        result += cssColor(roles.value(match.captured(1), Qt::magenta));
        last = match.capturedEnd();
    }
    // The rest after the last placeholder; without it the closing rules' ends would be lost.
    result += sheet.mid(last);
    return result;
}

}  // namespace kaliro
