#pragma once

// The user's folders as the environment names them at the moment of the call (XDG).

#include <string>

// $HOME, or the account's home folder when HOME is unset; empty when neither is an absolute path.
std::string getHomeFolder();

// ${XDG_CONFIG_HOME:-~/.config}, where the preferences live; empty without a home folder.
std::string getConfigFolder();

// The user's audio folder: ${XDG_MUSIC_DIR:-~/Music} where that folder exists; empty otherwise.
std::string getUserAudioFolder();
