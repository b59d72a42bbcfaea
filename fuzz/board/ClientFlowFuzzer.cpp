// Reads the input as a level document and puts its "events_queue" through the customer flow in
// both modes: loaded with a fixed time seed, rewound, driven for a few thousand frames the way
// the board drives it (arrivals taken and released again, as customers would), its stage targets
// stepped on, then cleared, with one arrival still held across the clear.
#include "game/board/ClientFlow.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameRandom.h"
#include "game/shell/XmlHelpers.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlDocument document;
    if (!XmlLoadBuffer(data, size, document))
        return 0;
    XmlNode level = document.child("level");
    if (!level)
        level = document.document_element();
    frameTime = 0.01f;
    for (int mode : {ClientFlow::kCareer, ClientFlow::kSurvival}) {
        SetTimeSeed(1);
        ClientFlow flow;
        flow.SetMode(mode);
        flow.Load(level);
        flow.Rewind();
        std::vector<ClientEvent*> held;
        const auto take = [&](int queue) {
            if (flow.IsQueueDone(queue)) {
                if (mode == ClientFlow::kSurvival)
                    flow.PopEvent(queue);
                return;
            }
            if (ClientEvent* event = flow.PeekDueEvent(queue)) {
                event->AddRef();
                held.push_back(event);
                flow.PopEvent(queue);
            }
        };
        for (int frame = 0; frame < 3000; ++frame) {
            flow.AdvanceClock();
            if (mode == ClientFlow::kSurvival) {
                flow.DrawRandomEvent(1, take);
            } else {
                take(0);
                take(1);
            }
            // Customers leave after a while, in arrival order.
            if (held.size() > 6) {
                held.front()->Release();
                held.erase(held.begin());
            }
            if (frame % 500 == 499)
                flow.NextTarget();
            flow.GetSpawnedFraction();
        }
        flow.Rewind();
        ClientEvent* kept = held.empty() ? nullptr : held.back();
        if (kept)
            held.pop_back();
        for (ClientEvent* event : held)
            event->Release();
        flow.Clear();
        if (kept)
            kept->Release();
    }
    frameTime = 0.0f;
    return 0;
}
