/*
 * Stores the attributes a session may change and frames buffered bytes with the termination
 * settings in force at the call.
 */
#include "VisaSession.h"

#include "ReplyFraming.h"

// The values are atomics, so a change from another thread applies to that session's next read or
// write; a termination character above 0xFF and any enable value other than VI_TRUE or VI_FALSE
// are refused.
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
    return ReplyFraming::take(data, buffer, count, termination(), got);
}
