#pragma once

namespace quorvel {

// The kind of body a POST or PUT request carries, in the order of its raw values 0 to 4:
//   none               no Content-Type, no body
//   multipartFormData  "multipart/form-data; charset=utf-8; boundary=<B>", the part records' body
//   formURLEncoded     "application/x-www-form-urlencoded; charset=utf-8", the pairs text of a dictionary
//   json               "application/json; charset=utf-8", the parameters as compact JSON
//   plainText          no Content-Type, a text parameter as UTF-8
enum class QuorvelParameterEncoding {
    none = 0,
    multipartFormData = 1,
    formURLEncoded = 2,
    json = 3,
    plainText = 4,
};

}  // namespace quorvel
