#pragma once

// The process-wide slot through which every part of the program finds the one archive layer.
// It holds an untyped pointer so that this layer needs nothing of the archive code.

namespace Kesto::Platform {

// The registered pointer, or null. Read afresh on every call.
void* LoadPakRegistration();

// Stores POINTER when the slot is empty; true when it did.
bool RegisterPakOnce(void* pointer);

// Empties the slot when it still holds POINTER.
void WithdrawPakRegistration(void* pointer);

} // namespace Kesto::Platform
