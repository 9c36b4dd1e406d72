/*
 * Gives the plug-in a CLAP output list whose try_push lands in push, which copies the few fields
 * the checks need into a vector. The events outlive the process call that sent them, since nothing
 * points into the plug-in's memory. They pile up over calls until clear.
 */
#pragma once

#include <clap/events.h>

#include <cstdint>
#include <vector>

/** Collects what the plug-in sends back: parameter gestures and values. */
class OutputEventList
{
public:
    struct Received
    {
        uint16_t type = 0;
        /* Counted in samples from the start of its own block, so times from different blocks do
           not compare. */
        uint32_t time = 0;
        clap_id paramId = CLAP_INVALID_ID;
        double value = 0.0;
    };

    OutputEventList()
    {
        list.ctx = this;
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* header)
        { return static_cast<OutputEventList*> (l->ctx)->push (header); };
    }

    /* ctx points at this very object, so a copy's list would push into the original. */
    OutputEventList (const OutputEventList&) = delete;
    OutputEventList& operator= (const OutputEventList&) = delete;

    const clap_output_events_t* clapList() const { return &list; }
    const std::vector<Received>& received() const { return events; }
    void clear() { events.clear(); }

private:
    bool push (const clap_event_header_t* header)
    {
        if (header == nullptr || header->size < sizeof (clap_event_header_t))
            return false;

        Received r;
        r.type = header->type;
        r.time = header->time;

        /* The size is checked before the cast. Other events, and ones too short for their type,
           are still recorded, with CLAP_INVALID_ID and value 0. */
        if (header->space_id == CLAP_CORE_EVENT_SPACE_ID && header->type == CLAP_EVENT_PARAM_VALUE
            && header->size >= sizeof (clap_event_param_value_t))
        {
            const auto* e = reinterpret_cast<const clap_event_param_value_t*> (header);
            r.paramId = e->param_id;
            r.value = e->value;
        }
        else if (header->space_id == CLAP_CORE_EVENT_SPACE_ID
                 && (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
                 && header->size >= sizeof (clap_event_param_gesture_t))
        {
            r.paramId = reinterpret_cast<const clap_event_param_gesture_t*> (header)->param_id;
        }

        events.push_back (r);
        return true;
    }

    std::vector<Received> events;
    clap_output_events_t list {};
};
