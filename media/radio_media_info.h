// Internet-radio stations as playable records.
#ifndef TUNORA_MEDIA_RADIO_MEDIA_INFO_H
#define TUNORA_MEDIA_RADIO_MEDIA_INFO_H

#include "platform/playlist_rec.h"

// Fills the body of record (its pNext stays) with the station a radio id
// names: "<list type> <index>", the list type one of inetradio_genre_<genre>,
// inetradio_userdefined, inetradio_favorite. False after a logged failure;
// the record's content then does not matter.
bool GetRadioMediaInfo(const char* id, _PLAYLIST_REC* record);

#endif
