// The libcups functions the program calls, defined for the executable: each
// forwards to the function of the same name in libcups, found when it is
// first called (CupsLibrary.h), so the executable does not link libcups.
// The declarations stay those of <cups/cups.h>; a definition whose count of
// parameters differs from its declaration does not compile.
//
// One line a function: CUPS_FUNCTION(number of parameters, name). The test
// programs link libcups itself and leave this file out.
#include <cups/cups.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <tuple>

#include "platform/printer/CupsLibrary.h"

namespace {

template <class Function>
struct Signature;
template <class R, class... Parameters>
struct Signature<R (*)(Parameters...)> {
  using Result = R;
  template <std::size_t I>
  using Parameter = std::tuple_element_t<I, std::tuple<Parameters...>>;
};

// The library's function that `name` declares, looked up once.
template <auto Declared>
auto Forward(const char* name) {
  static const auto function = reinterpret_cast<decltype(Declared)>(platform::printer::CupsFunction(name));
  return function;
}

}  // namespace

#define CUPS_P(name, i) Signature<decltype(&name)>::Parameter<i> a##i
#define CUPS_PARAMETERS_0(n)
#define CUPS_PARAMETERS_1(n) CUPS_P(n, 0)
#define CUPS_PARAMETERS_2(n) CUPS_PARAMETERS_1(n), CUPS_P(n, 1)
#define CUPS_PARAMETERS_3(n) CUPS_PARAMETERS_2(n), CUPS_P(n, 2)
#define CUPS_PARAMETERS_4(n) CUPS_PARAMETERS_3(n), CUPS_P(n, 3)
#define CUPS_PARAMETERS_5(n) CUPS_PARAMETERS_4(n), CUPS_P(n, 4)
#define CUPS_PARAMETERS_6(n) CUPS_PARAMETERS_5(n), CUPS_P(n, 5)
#define CUPS_PARAMETERS_7(n) CUPS_PARAMETERS_6(n), CUPS_P(n, 6)
#define CUPS_PARAMETERS_8(n) CUPS_PARAMETERS_7(n), CUPS_P(n, 7)
#define CUPS_PARAMETERS_9(n) CUPS_PARAMETERS_8(n), CUPS_P(n, 8)
#define CUPS_PARAMETERS_10(n) CUPS_PARAMETERS_9(n), CUPS_P(n, 9)
#define CUPS_PARAMETERS_11(n) CUPS_PARAMETERS_10(n), CUPS_P(n, 10)
#define CUPS_ARGUMENTS_0
#define CUPS_ARGUMENTS_1 a0
#define CUPS_ARGUMENTS_2 CUPS_ARGUMENTS_1, a1
#define CUPS_ARGUMENTS_3 CUPS_ARGUMENTS_2, a2
#define CUPS_ARGUMENTS_4 CUPS_ARGUMENTS_3, a3
#define CUPS_ARGUMENTS_5 CUPS_ARGUMENTS_4, a4
#define CUPS_ARGUMENTS_6 CUPS_ARGUMENTS_5, a5
#define CUPS_ARGUMENTS_7 CUPS_ARGUMENTS_6, a6
#define CUPS_ARGUMENTS_8 CUPS_ARGUMENTS_7, a7
#define CUPS_ARGUMENTS_9 CUPS_ARGUMENTS_8, a8
#define CUPS_ARGUMENTS_10 CUPS_ARGUMENTS_9, a9
#define CUPS_ARGUMENTS_11 CUPS_ARGUMENTS_10, a10
#define CUPS_FUNCTION(count, name)                                                    \
  extern "C" Signature<decltype(&name)>::Result name(CUPS_PARAMETERS_##count(name)) { \
    return Forward<&name>(#name)(CUPS_ARGUMENTS_##count);                             \
  }

CUPS_FUNCTION(4, cupsCancelJob2)
CUPS_FUNCTION(3, cupsDoAuthentication)
CUPS_FUNCTION(5, cupsCreateJob)
CUPS_FUNCTION(3, cupsDoRequest)
CUPS_FUNCTION(0, cupsEncryption)
CUPS_FUNCTION(2, cupsFinishDocument)
CUPS_FUNCTION(2, cupsGetResponse)
CUPS_FUNCTION(0, cupsLastError)
CUPS_FUNCTION(0, cupsLastErrorString)
CUPS_FUNCTION(4, cupsSendRequest)
CUPS_FUNCTION(0, cupsServer)
CUPS_FUNCTION(2, cupsSetPasswordCB2)
CUPS_FUNCTION(6, cupsStartDocument)
CUPS_FUNCTION(0, cupsUser)
CUPS_FUNCTION(3, cupsWriteRequestData)
CUPS_FUNCTION(8, httpAssembleURI)
CUPS_FUNCTION(1, httpClearFields)
CUPS_FUNCTION(1, httpClose)
CUPS_FUNCTION(1, httpError)
CUPS_FUNCTION(8, httpConnect2)
CUPS_FUNCTION(1, httpFlush)
CUPS_FUNCTION(1, httpGetAuthString)
CUPS_FUNCTION(1, httpGetFd)
CUPS_FUNCTION(1, httpGetReady)
CUPS_FUNCTION(1, httpGetState)
CUPS_FUNCTION(2, httpPost)
CUPS_FUNCTION(3, httpReconnect2)
CUPS_FUNCTION(11, httpSeparateURI)
CUPS_FUNCTION(3, httpSetField)
CUPS_FUNCTION(2, httpSetLength)
CUPS_FUNCTION(4, httpSetTimeout)
CUPS_FUNCTION(1, httpStatus)
CUPS_FUNCTION(1, httpUpdate)
CUPS_FUNCTION(2, httpWait)
CUPS_FUNCTION(3, httpWrite2)
CUPS_FUNCTION(4, ippAddBoolean)
CUPS_FUNCTION(6, ippAddString)
CUPS_FUNCTION(7, ippAddStrings)
CUPS_FUNCTION(1, ippDelete)
CUPS_FUNCTION(1, ippErrorString)
CUPS_FUNCTION(3, ippFindAttribute)
CUPS_FUNCTION(3, ippFindNextAttribute)
CUPS_FUNCTION(1, ippFirstAttribute)
CUPS_FUNCTION(2, ippGetBoolean)
CUPS_FUNCTION(1, ippGetCount)
CUPS_FUNCTION(1, ippGetGroupTag)
CUPS_FUNCTION(2, ippGetInteger)
CUPS_FUNCTION(1, ippGetName)
CUPS_FUNCTION(1, ippGetStatusCode)
CUPS_FUNCTION(3, ippGetString)
CUPS_FUNCTION(1, ippGetValueTag)
CUPS_FUNCTION(1, ippLength)
CUPS_FUNCTION(0, ippNew)
CUPS_FUNCTION(1, ippNewRequest)
CUPS_FUNCTION(1, ippNextAttribute)
CUPS_FUNCTION(0, ippPort)
CUPS_FUNCTION(2, ippRead)
CUPS_FUNCTION(2, ippSetState)
CUPS_FUNCTION(2, ippWrite)

// A function of variable arguments cannot be forwarded as it is: the
// resource is formatted here, as libcups does, and the URI assembled from it.
extern "C" http_uri_status_t httpAssembleURIf(http_uri_coding_t encoding, char* uri, int urilen,
                                              const char* scheme, const char* username, const char* host,
                                              int port, const char* resourcef, ...) {
  char resource[1024];
  va_list arguments;
  va_start(arguments, resourcef);
  const int length = std::vsnprintf(resource, sizeof resource, resourcef, arguments);
  va_end(arguments);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof resource) {
    if (uri && urilen > 0) *uri = '\0';
    return length < 0 ? HTTP_URI_STATUS_BAD_RESOURCE : HTTP_URI_STATUS_OVERFLOW;
  }
  return httpAssembleURI(encoding, uri, urilen, scheme, username, host, port, resource);
}
