// Our stand-in for the VISA library: the calls the lab-equipment drivers and the Prowl client
// make. Raw-socket resources ("TCPIP0::<host>::<port>::SOCKET") are real TCP connections to the
// local machine; GPIB and USB resources are the simulated bench's instruments.
//
// Statuses: VI_SUCCESS (0), positive completion codes, negative errors. Sessions are small
// integers; the resource manager's session owns the instrument sessions opened through it.
#pragma once

#include <cstdint>

extern "C" {

typedef int32_t ViStatus;
typedef uint32_t ViSession;
typedef uint32_t ViUInt32;
typedef uint32_t ViAttr;
typedef uint64_t ViAttrState;
typedef uint32_t ViAccessMode;
typedef unsigned char* ViBuf;
typedef const unsigned char* ViConstBuf;
typedef const char* ViConstRsrc;
typedef const char* ViConstString;

#define VI_NULL 0
#define VI_TRUE 1
#define VI_FALSE 0
#define VI_NO_LOCK 0
#define VI_TMO_INFINITE 0xFFFFFFFFu

// Completion codes.
#define VI_SUCCESS 0
#define VI_SUCCESS_TERM_CHAR 0x3001 // a read ended at the termination character
#define VI_SUCCESS_MAX_CNT 0x3002   // a read filled the buffer before the message ended

// Errors.
#define VI_ERROR_SYSTEM_ERROR (-0x4000)  // the resource manager could not start
#define VI_ERROR_INV_OBJECT (-0x4001)    // not an open session
#define VI_ERROR_INV_RSRC_NAME (-0x4002) // a resource name that does not parse
#define VI_ERROR_RSRC_NFOUND (-0x4003)   // nothing answers at the resource
#define VI_ERROR_RSRC_BUSY (-0x4004)     // the instrument refused the session
#define VI_ERROR_TMO (-0x4005)           // the operation did not complete in the timeout
#define VI_ERROR_NSUP_ATTR (-0x4006)     // the attribute is not supported
#define VI_ERROR_NSUP_ATTR_STATE (-0x4007)
#define VI_ERROR_IO (-0x4008)         // the transfer failed
#define VI_ERROR_CONN_LOST (-0x4009)  // the peer closed the connection
#define VI_ERROR_NLISTENERS (-0x400A) // no instrument takes the bytes
#define VI_ERROR_INV_FMT (-0x400B)    // a format string that is not understood
#define VI_ERROR_INV_PARAMETER (-0x400C)

// Attributes.
#define VI_ATTR_TMO_VALUE 0x3FFF001Au   // I/O timeout, milliseconds
#define VI_ATTR_TERMCHAR 0x3FFF0018u    // the termination character of reads
#define VI_ATTR_TERMCHAR_EN 0x3FFF0038u // whether reads end at it

ViStatus viOpenDefaultRM(ViSession* resourceManager);
ViStatus viOpen(ViSession resourceManager, ViConstRsrc resource, ViAccessMode accessMode,
                ViUInt32 openTimeout, ViSession* session);
ViStatus viClose(ViSession session);
ViStatus viSetAttribute(ViSession session, ViAttr attribute, ViAttrState value);
ViStatus viRead(ViSession session, ViBuf buffer, ViUInt32 count, ViUInt32* returnCount);
ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count, ViUInt32* returnCount);
ViStatus viClear(ViSession session);
// Formats like printf and writes the text.
ViStatus viPrintf(ViSession session, ViConstString writeFormat, ...);
// Formats and writes like viPrintf, reads one reply and scans it with the read format: %d %ld
// %f %lf %s %t (the rest of the reply) and the comma-separated arrays %,Nd %,Nf %,Nlf.
ViStatus viQueryf(ViSession session, ViConstString writeFormat, ViConstString readFormat, ...);

} // extern "C"
