#include "web/cgi/covers/default_cover.h"

namespace tunora_web {

const char kDefaultCoverSvg[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="320" height="320" viewBox="0 0 320 320">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
<stop offset="0" stop-color="#3a4a5c"/><stop offset="1" stop-color="#1d2530"/></linearGradient></defs>
<rect width="320" height="320" fill="url(#g)"/>
<circle cx="160" cy="160" r="96" fill="#10151b"/>
<circle cx="160" cy="160" r="80" fill="none" stroke="#2a333e" stroke-width="2"/>
<circle cx="160" cy="160" r="62" fill="none" stroke="#2a333e" stroke-width="2"/>
<circle cx="160" cy="160" r="30" fill="#e9a55b"/>
<circle cx="160" cy="160" r="5" fill="#10151b"/>
</svg>
)svg";

}  // namespace tunora_web
