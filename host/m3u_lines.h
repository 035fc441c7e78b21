// The line rules of an M3U playlist, one set for everything that reads one:
// the front end, which checks what the music library parsed against the
// lines it handed over, and the stand-in's parser. A byte order mark may
// open the text; lines end at a line feed, and blanks (space, tab, carriage
// return) around a line do not count; a line that is empty or starts with
// '#' names no entry; any other names one, an address ("scheme://...") as
// written, a path relative to the playlist's folder unless it starts with
// '/'.
#ifndef TUNORA_HOST_M3U_LINES_H
#define TUNORA_HOST_M3U_LINES_H

#include <stddef.h>

#include <string>

namespace tunora_host {

constexpr char kM3uByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kM3uBlanks[] = " \t\r";

// Where the first line begins: after a byte order mark, if any.
size_t M3uTextStart(const std::string& text);

// Takes the line at start (up to a line feed or the text's end) and moves
// start past it; false at the end of the text. lineFeed tells whether a line
// feed ended it.
bool NextM3uLine(const std::string& text, size_t& start, std::string& line, bool& lineFeed);

// The line without the blanks around it.
std::string M3uTrimmed(const std::string& line);

// The span [first, last] of the entry a line names, or false for a line
// that names none (empty, blank or a '#' line).
bool M3uEntrySpan(const std::string& line, size_t& first, size_t& last);

// "scheme://...", with no '/' before the "://": an address, not a file.
bool IsM3uAddress(const std::string& entry);

// The entry made absolute from folder (the playlist's own), addresses and
// absolute paths as they are. Nothing is folded.
std::string M3uAbsolute(const std::string& entry, const std::string& folder);

// An absolute path with ".", ".." and repeated slashes folded, as a parser
// may tidy it (no link is looked at); an address as it is.
std::string M3uFolded(const std::string& location);

}  // namespace tunora_host

#endif
