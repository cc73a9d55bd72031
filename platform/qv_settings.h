// The program's settings: an environment variable first, then a KEY=value line of
// vantaro-zelvo.ini in the save folder, then the built-in default. Also the two folders
// every other setting leans on (save folder and install folder) and the executable's folder.
#pragma once

#include <string>

// The value of a setting, or def when neither the environment nor the settings file has it.
std::string QVSettingGet(const char* name, const std::string& def = std::string());
// An integer setting; def when absent or not a number.
long QVSettingGetInt(const char* name, long def);
// The save folder: VZ_SAVE_DIR, else $XDG_DATA_HOME/vantaro-zelvo, else
// ~/.local/share/vantaro-zelvo. Created when missing. No trailing slash.
std::string QVSaveDir();
// The install folder: VZ_INSTALL_DIR (env or settings file), else <exe folder>/../share/vantaro-zelvo.
std::string QVInstallDir();
// The folder of the running executable (the database folder "."). No trailing slash.
std::string QVExecutableDir();
// Forget the cached settings file, so the next read sees a changed file or environment.
void QVSettingsReload();
