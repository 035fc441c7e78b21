// The numbers behind the header's result names. Hosts built before the
// names existed compare with these very numbers, and the symbol and layout
// checks do not see enumerators: a changed value must stop the build.
#include "tunora_iphone.h"

static_assert(TUNORA_LOGIN_OK == 1 && TUNORA_LOGIN_EXPIRED == -1 && TUNORA_LOGIN_REFUSED == -2 &&
                  TUNORA_LOGIN_ROOT == -3 && TUNORA_LOGIN_ERROR == -4,
              "login results");
static_assert(TUNORA_AUTHORIZED_ADMIN == 2 && TUNORA_AUTHORIZED_USER == 1 && TUNORA_NOT_AUTHORIZED == -4,
              "check results");
static_assert(TUNORA_LOGOUT_OK == 1 && TUNORA_LOGOUT_FAILED == 0, "logout results");
static_assert(TUNORA_MEDIA_OK == 1 && TUNORA_MEDIA_FAILED == 0, "media list results");
static_assert(TUNORA_PERSONAL_ID == 1 && TUNORA_NOT_PERSONAL_ID == 0 && TUNORA_PREFIX_BAD_PARAMETER == -1,
              "id results");
static_assert(TUNORA_PLAYLIST_CREATED == 1 && TUNORA_PLAYLIST_FAILED == 0, "playlist results");
static_assert(TUNORA_NO_BYTE == 17 && TUNORA_MPEG_HEADER_FOUND == 1 && TUNORA_MPEG_HEADER_NONE == 0 &&
                  TUNORA_SEEK_FAILED == 0,
              "MP3 results");
static_assert(TUNORA_SESSION_ID_LENGTH == 13 && TUNORA_SESSION_RECORD_SIZE == 748, "session sizes");
