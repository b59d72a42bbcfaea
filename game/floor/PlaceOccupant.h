#pragma once

// From a place of the floor to the item that belongs to it, by the suffix they share: the table
// "tableNN" to the worker "workerNN" (only while that worker is enabled), the standing place
// "client_placeNN" to the customer "clientNN", the seat "client_sit_placeNN" to the customer
// "client_sitNN". Any other place has no occupant. The board installs it as the items' occupant
// lookup (ItemServices::locateOccupant).

class KtItem;

KtItem* LocatePlaceOccupant(const KtItem& place);
