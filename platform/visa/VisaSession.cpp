#include "VisaSession.h"

#include <cstring>

ViStatus VisaSession::setAttribute(ViAttr attribute, ViAttrState value)
{
    switch (attribute) {
    case VI_ATTR_TMO_VALUE:
        m_timeoutMs = static_cast<ViUInt32>(value);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
        if (value > 0xFF)
            return VI_ERROR_NSUP_ATTR_STATE;
        m_termChar = static_cast<unsigned char>(value);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
        if (value != VI_TRUE && value != VI_FALSE)
            return VI_ERROR_NSUP_ATTR_STATE;
        m_termCharEnabled = value == VI_TRUE;
        return VI_SUCCESS;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
}

std::optional<ViStatus> VisaSession::take(std::string& data, unsigned char* buffer, size_t count,
                                          ViUInt32* got) const
{
    size_t n = std::min(count, data.size());
    std::optional<ViStatus> status;
    if (termCharEnabled()) {
        const size_t at = data.find(static_cast<char>(termChar()));
        if (at != std::string::npos && at < n) {
            n = at + 1;
            status = VI_SUCCESS_TERM_CHAR;
        }
    }
    if (!status && n == count && n < data.size())
        status = VI_SUCCESS_MAX_CNT;
    if (n > 0)
        std::memcpy(buffer, data.data(), n);
    data.erase(0, n);
    *got = static_cast<ViUInt32>(n);
    return status;
}
