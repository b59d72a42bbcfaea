#pragma once

// The classes a scene object can name ("class", exact and case-sensitive, first match wins) and
// the names whose object a global pointer keeps.

#include <cstddef>

class KtItem;

struct ObjectType
{
    const char* className;
    KtItem* (*create)();
};

extern const ObjectType kObjectTypeTable[];
extern const size_t kObjectTypeCount;

// The row of that class, or null.
const ObjectType* FindObjectType(const char* className);

struct NamedObject
{
    const char* name;
    void (*store)(KtItem* item);
};

extern const NamedObject kNamedObjectTable[];
extern const size_t kNamedObjectCount;

// Stores the item in the global its name selects, if any.
void StoreNamedObject(const char* name, KtItem* item);
