#pragma once

#include <clap/events.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

/** Events handed to the plug-in in one process or flush call, kept sorted by time
    (stable, so events at the same time keep the order they were added in). */
class InputEventList
{
public:
    InputEventList()
    {
        list.ctx = this;
        list.size = [] (const clap_input_events_t* l) { return static_cast<const InputEventList*> (l->ctx)->size(); };
        list.get = [] (const clap_input_events_t* l, uint32_t index)
        { return static_cast<const InputEventList*> (l->ctx)->get (index); };
    }

    InputEventList (const InputEventList&) = delete;
    InputEventList& operator= (const InputEventList&) = delete;

    template <typename Event>
    void add (const Event& event)
    {
        static_assert (sizeof (Event) >= sizeof (clap_event_header_t));
        Stored stored;
        stored.bytes.resize (sizeof (Event));
        std::memcpy (stored.bytes.data(), &event, sizeof (Event));
        stored.time = event.header.time;
        events.push_back (std::move (stored));
        std::stable_sort (events.begin(), events.end(),
                          [] (const Stored& a, const Stored& b) { return a.time < b.time; });
    }

    void clear() { events.clear(); }
    uint32_t size() const { return static_cast<uint32_t> (events.size()); }

    const clap_event_header_t* get (uint32_t index) const
    {
        return index < events.size() ? reinterpret_cast<const clap_event_header_t*> (events[index].bytes.data()) : nullptr;
    }

    const clap_input_events_t* clapList() const { return &list; }

private:
    struct Stored
    {
        std::vector<unsigned char> bytes;
        uint32_t time = 0;
    };

    std::vector<Stored> events;
    clap_input_events_t list {};
};

/** A parameter change at a sample offset, on every note, port, channel and key. */
inline clap_event_param_value_t makeParamValueEvent (clap_id id, double value, uint32_t time = 0)
{
    clap_event_param_value_t e {};
    e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    e.param_id = id;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    return e;
}

/** A note-on or note-off at a sample offset, of the CLAP dialect. */
inline clap_event_note_t makeNoteEvent (bool on, uint32_t time, int key = 60, double velocity = 0.8, int channel = 0)
{
    clap_event_note_t e {};
    e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, static_cast<uint16_t> (on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0 };
    e.note_id = -1;
    e.port_index = 0;
    e.channel = static_cast<int16_t> (channel);
    e.key = static_cast<int16_t> (key);
    e.velocity = velocity;
    return e;
}
