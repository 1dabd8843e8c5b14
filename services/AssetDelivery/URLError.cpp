/*
 * Translates a transport result into a URL loading code, copying the message and HTTP status
 * whatever the outcome.
 */
#include "AssetDelivery/URLError.h"

namespace Tovik {

URLError URLError::fromHttp(const HttpResult& result) {
    URLError error;
    error.message = result.message;
    error.httpStatus = result.response.status;
    // There is no default case: a value not listed would leave the code at Unknown, -1.
    switch (result.error) {
        case HttpError::None: error.code = 0; break;
        case HttpError::Cancelled: error.code = Cancelled; break;
        case HttpError::TimedOut: error.code = TimedOut; break;
        case HttpError::CannotConnect: error.code = CannotConnectToHost; break;
        case HttpError::SecureConnectionFailed: error.code = SecureConnectionFailed; break;
        case HttpError::UnsupportedURL: error.code = UnsupportedURL; break;
        case HttpError::TooLarge: error.code = DataLengthExceedsMaximum; break;
        // These share -1011 with other bad answers; the copied status, say 302, keeps
        // isDamagedDownload from calling them damaged.
        case HttpError::TooManyRedirects:
        case HttpError::RedirectRefused:
        case HttpError::AuthenticationRefused: error.code = BadServerResponse; break;
        case HttpError::NetworkFailure: error.code = NetworkConnectionLost; break;
    }
    return error;
}

}  // namespace Tovik
