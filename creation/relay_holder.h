#pragma once
#include <cstdint>

#include "util/event_slot.h"
#include "util/object_base.h"
#include "widgets/plain_controls.h"

// The single connection to the relay service, in its first form: Start connects nowhere yet and
// reports that through StatusChanged, so the main window's status wiring can be seen working.
class RelayConnection : public ObjectBase {
public:
    QUORELLA_HAND_WRITTEN_OBJECT(RelayConnection)
    RelayConnection() = default;
    RelayConnection(const RelayConnection&) {}
    RelayConnection& operator=(const RelayConnection&) { return *this; }

    void Start();
    // Stops the WebSocket client; no reconnect, no control changes.
    void Stop() { ++StopCount; }
    // Raises StatusChanged(status, tooltip) with this connection as sender.
    void RaiseStatus(const WideText& status, const WideText& tip);

    EventSlot<const WideText&, const WideText&> StatusChanged;
    int32_t StopCount = 0;
};

// The panel object that owns the RelayConnection; its window is made at the first activation.
class RelayHolder : public Generated<RelayHolder, rg_ZuJianBuJuQi> {
public:
    QUORELLA_OBJECT_DERIVED(RelayHolder, rg_ZuJianBuJuQi)
    ~RelayHolder() override { detachEvents(); }
    RelayConnection Connection;
};
