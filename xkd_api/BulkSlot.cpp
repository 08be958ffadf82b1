/*
 * Manages one bulk-out transfer slot: create attaches the endpoints and buffer, begin starts a
 * write, wait finishes it, and release aborts and tidies up.
 */
#include "BulkSlot.h"

#include <UsbBulkEndPoint.h>
#include <vt_os.h>

namespace xkd {

double transferTimeoutMs()
{
    // For example, a scale of 1.5 gives a 3000 ms time-out.
    return 2000.0 * vtos::timeScale();
}

void BulkSlot::create(vtusb::UsbBulkEndPoint* bulkOut, vtusb::UsbBulkEndPoint* bulkIn)
{
    m_bulkOut = bulkOut;
    m_bulkIn = bulkIn;
    // Default-initialised: the pages are touched only when a transfer first fills them.
    m_buffer.reset(new uint8_t[bufferBytes]);
    m_pending = false;
    m_length = 0;
}

void BulkSlot::release()
{
    // A transfer in flight is aborted, and finish is then called in every case so the transfer
    // record is left tidy before the buffer is freed.
    if (m_pending)
        m_transfer.abort();
    m_transfer.finish();
    m_pending = false;
    m_buffer.reset();
    m_bulkOut = nullptr;
    m_bulkIn = nullptr;
}

bool BulkSlot::begin(long length)
{
    // A length of 0, or one above 1048576, is refused before anything is sent.
    if (m_bulkOut == nullptr || !m_buffer || length <= 0 || length > bufferBytes)
        return false;
    if (!m_bulkOut->beginWrite(m_buffer.get(), length, m_transfer)) {
        // A failed begin still finishes the record, so the next begin starts from a clean state.
        m_transfer.finish();
        return false;
    }
    m_pending = true;
    m_length = length;
    return true;
}

bool BulkSlot::wait()
{
    return wait(transferTimeoutMs());
}

bool BulkSlot::wait(double timeoutMs)
{
    bool ok = m_transfer.wait(timeoutMs);
    if (!ok) {
        // After a time-out the transfer is aborted, and the second wait lets the abort complete
        // before finish reads the count.
        m_transfer.abort();
        m_transfer.wait(transferTimeoutMs());
    }
    const long moved = m_transfer.finish();
    m_pending = false;
    // For example, a length of 4096 succeeds only when 4096 bytes moved; a count of 0 fails even
    // if the wait itself succeeded.
    return ok && moved != 0 && moved == m_length;
}

} // namespace xkd
