// The text of an app password: 28 letters and digits of a 32-sign alphabet
// without look-alikes (no l, o, 0, 1), shown in groups of four joined by
// dashes ("abcd-efgh-..."): 140 bits, easy to copy by hand. People copy it
// as they read it, without the dashes, with spaces, in capitals, so what an
// app sends is brought back to the form shown before it is compared.
#ifndef TUNORA_WEB_APP_PASSWORD_TEXT_H
#define TUNORA_WEB_APP_PASSWORD_TEXT_H

#include <string>
#include <vector>

namespace tunora_web {

// A new app password, in the form shown.
std::string NewAppPasswordText();

// typed in the form shown when it is an app password however grouped
// (dashes, spaces or neither) and in whichever case; any other text as it is.
std::string AppPasswordAsShown(const std::string& typed);

// The ways of typing the app password shown that a token (md5 over the text
// the app holds, and the salt) can be checked for: the token hides the text,
// so only whole forms can be tried: grouped by dashes, by spaces or not at
// all, each in small letters or in capitals. A text mixing cases is not
// among them.
std::vector<std::string> AppPasswordTypings(const std::string& shown);

}  // namespace tunora_web

#endif
