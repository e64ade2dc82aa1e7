#pragma once

#include "app/servers/deploy_presets.h"
#include "app/store/rows.h"

#include <QFuture>
#include <QList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace kaliro::servers {

class FormField;
struct ServerViewContext;

// Columns of the preset grid by window width: 2 below 600, 3 to 839, 4 to 1199, else 5.
int presetGridColumns(double windowWidth);
bool isMediumWidth(double windowWidth);
bool isExpandedWidth(double windowWidth);

// The REALITY preset's parameters: target site (with the scan of the server's
// neighbours), XHTTP port and path, optional CDN domain.
class RealityDeployForm : public QWidget {
    Q_OBJECT
public:
    RealityDeployForm(const ServerViewContext& context, QString serverAddress, QWidget* parent = nullptr);

    // Runs the checks; the parameters when they pass.
    std::optional<RealityParams> check();
    void runScanner();
    // Shows scan results (what the core's scan answered).
    void showResults(const QList<QPair<QString, QString>>& ipAndDomain);

    FormField* targetField() const { return m_target; }
    FormField* portField() const { return m_port; }
    FormField* pathField() const { return m_path; }
    FormField* cdnField() const { return m_cdn; }

private:
    const ServerViewContext& m_context;
    QString m_address;
    bool m_scanning = false;
    FormField* m_target;
    FormField* m_port;
    FormField* m_path;
    FormField* m_cdn;
    QWidget* m_scanButton;
    QWidget* m_resultsArea;
    QVBoxLayout* m_results;
};

// The confirmation's content: the preset's name, its long description, then its
// inbounds (dual core) or the REALITY form.
class DeployConfirmContent : public QWidget {
    Q_OBJECT
public:
    DeployConfirmContent(const ServerViewContext& context, const DeployPreset& preset, const QString& serverAddress,
                         QWidget* parent = nullptr);
    // The preset with the form's parameters, when its checks pass.
    std::optional<DeployPreset> confirmed() const;
    RealityDeployForm* realityForm() const { return m_reality; }

private:
    DeployPreset m_preset;
    RealityDeployForm* m_reality = nullptr;
};

// Asks before deploying: a dialog when the window is wider than 600, else a page.
// The preset to deploy, or none when closed.
QFuture<std::optional<DeployPreset>> confirmDeployment(const ServerViewContext& context, const DeployPreset& preset,
                                                       const QString& serverAddress);

// The quick-deploy part of the server page: its title with a spinner while the server
// is being deployed, and the preset cards.
class QuickDeploySection : public QWidget {
    Q_OBJECT
public:
    QuickDeploySection(const ServerViewContext& context, store::SshServer server, QWidget* parent = nullptr);

    void deploy(const DeployPreset& preset);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void followTracker();
    void layOutCards();

    const ServerViewContext& m_context;
    store::SshServer m_server;
    QList<DeployPreset> m_presets;
    QWidget* m_busy;
    QGridLayout* m_grid;
    QList<QWidget*> m_cards;
    int m_columns = 0;
};

}  // namespace kaliro::servers
