/*
 * Sets the starting values of the plug-in settings and passes them through a serializer under
 * fixed keys.
 */
#include "plugin/GenericPluginSettings.h"

#include "foundation/SettingSerializer.h"

GenericPlugin::Settings::Settings()
    : HelpFileName(nullptr, ""), SavePresetItemEnabled(nullptr, false),
      showInteractiveHelp(nullptr, true), showWelcomeHint(nullptr, false),
      ViewProgramNumbersEnabled(nullptr, false) {}

// Each field offers its current value and then takes whatever the serializer returns. The key
// strings identify the stored values, so changing one cuts the link to settings saved under it.
void GenericPlugin::Settings::serialize(SettingSerializer* s) {
    HelpFileName = s->serializeString("HelpFileName", HelpFileName.get());
    SavePresetItemEnabled = s->serializeBool("SavePresetItemEnabled", SavePresetItemEnabled.get());
    ViewProgramNumbersEnabled =
        s->serializeBool("ViewProgramNumbersEnabled", ViewProgramNumbersEnabled.get());
    showInteractiveHelp = s->serializeBool("showInteractiveHelp", showInteractiveHelp.get());
    showWelcomeHint = s->serializeBool("showWelcomeHint", showWelcomeHint.get());
}
