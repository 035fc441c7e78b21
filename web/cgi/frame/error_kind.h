// What went wrong with a request, as the code below the programs sees it.
// Each front says it in its own terms: the page with an HTTP status and
// {"error"}, the REST API with its error code in a subsonic-response. The
// kinds live here so that one decision below the programs reads the same
// through both fronts.
#ifndef TUNORA_WEB_ERROR_KIND_H
#define TUNORA_WEB_ERROR_KIND_H

namespace tunora_web {

enum class ErrorKind {
  kBadRequest,          // a malformed or refused parameter
  kMissingParameter,    // a required parameter is absent
  kUnauthorized,        // no valid session or credentials
  kNotAllowed,          // the user may not do this
  kNotFound,            // nothing of that id is the user's
  kRangeUnsatisfiable,  // the byte range lies beyond the body
  kUndecodable,         // the song's file holds no audio that decodes
  kBusy,                // a shared resource is taken or unusable for now: try again
  kServerFault,         // anything else
};

// The page's status for a kind.
int StatusOfKind(ErrorKind kind);

// The kind of a status a program throws with HttpError(status, ...).
ErrorKind KindOfStatus(int status);

}  // namespace tunora_web

#endif
