// The formatted I/O of viPrintf and viQueryf: printf-style formatting that takes its arguments
// from a va_list one conversion at a time (so that a query's read arguments follow its write
// arguments in the same list), and the scanning of a reply into the read arguments.
#pragma once

#include <cstdarg>
#include <string>

class VisaFormat
{
public:
    // Formats with the printf conversions (flags, width and precision, '*' included; length
    // modifiers hh h l ll L z j t). False on a conversion it does not know.
    static bool format(const char* format, va_list* args, std::string& out);

    // Scans a reply: blanks in the format skip blanks, other characters must match; %d %i %ld
    // %lld (integers), %f %lf %e %g (floating point, %f into float, %lf into double), %s (one
    // word), %t (the rest, without its line end; both at most their width, else 255 characters),
    // %c, and arrays %,Nd %,Nld %,Nf %,Nlf of N comma-separated values. Returns the number of
    // arguments filled, or -1 on a bad format.
    static int scan(const std::string& reply, const char* format, va_list* args);
};
