#include "web/cgi/frame/error_kind.h"

namespace tunora_web {

int StatusOfKind(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kBadRequest:
    case ErrorKind::kMissingParameter:
    case ErrorKind::kUndecodable:
      return 400;
    case ErrorKind::kUnauthorized:
      return 401;
    case ErrorKind::kNotAllowed:
      return 403;
    case ErrorKind::kNotFound:
      return 404;
    case ErrorKind::kRangeUnsatisfiable:
      return 416;
    case ErrorKind::kBusy:
      return 503;
    case ErrorKind::kServerFault:
      break;
  }
  return 500;
}

ErrorKind KindOfStatus(int status) {
  switch (status) {
    case 401:
      return ErrorKind::kUnauthorized;
    case 403:
      return ErrorKind::kNotAllowed;
    case 404:
      return ErrorKind::kNotFound;
    case 416:
      return ErrorKind::kRangeUnsatisfiable;
    case 429:
    case 503:
      return ErrorKind::kBusy;
    default:
      return status >= 400 && status < 500 ? ErrorKind::kBadRequest : ErrorKind::kServerFault;
  }
}

}  // namespace tunora_web
