// The windows' fixed texts in GBK, for the message boxes and the status line.
#pragma once

#include <string>

namespace sorvane {

const std::string& NameTooShortText();  // add dialog: name of 4 bytes or fewer
const std::string& NotGbkText();        // add dialog: a character GBK cannot hold
const std::string& SaveFailedText();    // add or remove could not write the profile
const std::string& NoShopkeeperText();  // Download with no account selected
const std::string& HelpText();          // the status line at start-up

}  // namespace sorvane
