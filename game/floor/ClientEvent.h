#pragma once

// One customer arrival: when it is due, whether a standing customer or a seated group comes,
// the skins of its persons and what they order. The customer flow creates and owns the records;
// the customers that serve an arrival hold it by reference from spawn until they leave.

#include <array>
#include <string>
#include <vector>

struct ClientEvent;

// Who gets a record back when its last holder lets go of it.
class ClientEventOwner
{
public:
    // An owner that does not override it leaves the record as it is.
    virtual void OnEventReleased(ClientEvent& event) {}

protected:
    ~ClientEventOwner() = default;
};

struct ClientEvent
{
    // Customers holding the event.
    int refCount = 0;
    // Flow-clock time at which the arrival is due.
    float time = 0.0f;
    // "client" (one standing customer) or "family" (a seated group).
    std::string type;
    // Skins of persons 1..4; empty = absent.
    std::array<std::string, 4> persons;
    // Product codes in order of service, each with its larger half first.
    std::vector<std::string> orders;
    bool vip = false;

    // The flow that made the record (null once the flow has dropped it while it was still held:
    // the last Release then deletes it), and whether one of its queues holds the record now.
    ClientEventOwner* owner = nullptr;
    bool queued = false;

    void AddRef() { ++refCount; }
    // One holder less. At 0 the record goes back to its owner; a record that no flow owns any
    // more deletes itself.
    void Release();
    // Time 0, not VIP, no type, persons or orders.
    void Reset();
    // Appends the code with its larger half first (a four-digit code whose second half is not
    // "00" and whose first half is the smaller has its halves swapped).
    void AddOrder(const std::string& code);
};
