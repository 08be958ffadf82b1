/* The one check every C stand-in makes at the top of each library function: it counts the call
 * on the bench and returns the status an injected fault gives it, else 0. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* target: the unit ("<family>:<serial>") or address; function: the library function's name. */
int vtSimCallStatus(const char* target, const char* function);

#ifdef __cplusplus
}
#endif
