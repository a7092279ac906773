#include "MainComponent.h"
#include "ExternalOpener.h"
#include "Language.h"

// The start-up tasks, the update notice and the Help card.

namespace
{
    // The maker's site for the manual: always the built-in address, whatever TEMBRA_SITE says
    // (that variable only moves the web service, for tests and staging).
    const juce::String websiteUrl { builtInSiteUrl };
}

void MainComponent::setUpHelpCard()
{
    manualButton.onClick = [this] { manualButtonClicked(); };
    supportButton.onClick = [this] { supportButtonClicked(); };

    settingsContent.addChildComponent (manualButton);
    settingsContent.addChildComponent (supportButton);
}

void MainComponent::startupTasks()
{
    // The check's answer may come after this component is gone (a change of language rebuilds
    // it): the callback finds out through its own safe pointer.
    online.checkForUpdates ([safe = juce::Component::SafePointer<MainComponent> (this)] (const TembraOnline::Update& update)
    {
        if (safe != nullptr)
            safe->updateAvailable (update);
    });
}

void MainComponent::updateAvailable (const TembraOnline::Update& update)
{
    showUpdateDialog (update);
}

void MainComponent::showUpdateDialog (const TembraOnline::Update& update)
{
    const auto title = tr ("Hay una versi\xc3\xb3n nueva de Tembra: ", "A new Tembra version is out: ") + update.version;

    juce::String message;
    if (update.notes.isNotEmpty())
        message << update.notes << "\n\n";

    message << tr ("Descarga la nueva versi\xc3\xb3n e inst\xc3\xa1lala sobre la que tienes. "
                   "Tu configuraci\xc3\xb3n se mantiene tal como est\xc3\xa1.",
                   "Download the new version and install it over the one you have. "
                   "Your settings stay as they are.");

    // Asynchronous: the box returns at once and answers through its callback.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, title, message,
                                        tr ("Descargar", "Download"), tr ("M\xc3\xa1s tarde", "Later"),
                                        this, updateDialogClosed (update.url));
}

juce::ModalComponentManager::Callback* MainComponent::updateDialogClosed (const juce::String& url)
{
    return juce::ModalCallbackFunction::create ([url] (int result)
    {
        // An empty or unsafe address opens nothing; a failure to start the browser is not shown.
        if (result != 0)
            externalopen::open (externalopen::Kind::webPage, url);
    });
}

void MainComponent::manualButtonClicked()
{
    externalopen::open (externalopen::Kind::webPage, websiteUrl + "/manual.html");
}

void MainComponent::supportButtonClicked()
{
    externalopen::open (externalopen::Kind::mail, juce::String ("mailto:") + builtInSupportMailbox
                                                      + "?subject=Tembra%20" + TembraOnline::getAppVersion());
}
