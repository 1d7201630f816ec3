/*
 * Keeps one device's pending input events in order and records, per key code, the identifier it
 * was pressed with. Release reports that same identifier and marks the code up.
 */
#include "platform/InputDeviceBuffer.h"

#include <algorithm>

InputDeviceBuffer::InputDeviceBuffer() { std::fill(std::begin(m_downId), std::end(m_downId), kUp); }

void InputDeviceBuffer::Press(int code, int id)
{
    if (code < 0 || code >= kCodeCount || m_downId[code] != kUp) return;
    // The cap applies only to presses. A dropped press leaves the code up, so no release follows
    // it, and a press that was queued always gets its release.
    if (m_waiting.size() >= kMaxWaiting) return;
    m_downId[code] = id;
    Append(InputData{id, VECTOR3_ZERO, INPUT_DOWN});
}

void InputDeviceBuffer::Release(int code)
{
    if (code < 0 || code >= kCodeCount || m_downId[code] == kUp) return;
    const int id = m_downId[code];
    m_downId[code] = kUp;
    Append(InputData{id, VECTOR3_ZERO, 0});
}

void InputDeviceBuffer::Lose()
{
    // This goes through Release, so only codes still down queue a release.
    for (int code = 0; code < kCodeCount; ++code) Release(code);
    Append(InputData{INPUT_DEVICE_LOST, VECTOR3_ZERO, 0});
}

void InputDeviceBuffer::Append(const InputData& event) { m_waiting.push_back(event); }

void InputDeviceBuffer::Deliver(LinkedList<InputData>* out, unsigned maxEvents)
{
    for (unsigned delivered = 0; delivered < maxEvents && !m_waiting.empty(); ++delivered) {
        // Events are copied out oldest first; any left over stay at the front for the next call.
        out->Append()->item = m_waiting.front();
        m_waiting.pop_front();
    }
}

bool InputDeviceBuffer::IsDown(int code) const { return code >= 0 && code < kCodeCount && m_downId[code] != kUp; }
