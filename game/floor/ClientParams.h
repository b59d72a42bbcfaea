#pragma once

// The customers' configuration from the "clients" element of "cfg\cfg.xml": the patience levels
// that every customer shares, and one parameter record per customer skin. A level may override
// some values of a record for its length (LevelOverrides); the record keeps what it replaced.

#include "game/shell/XmlHelpers.h"

#include <map>
#include <string>

// The shared patience settings. An attribute missing from the document keeps the previous value
// (0 before the first load).
struct ClientPatienceLevels
{
    // Patience above it is green.
    float green = 0.0f;
    // Patience above it (and not above green) is yellow; at or below it, red.
    float yellow = 0.0f;
    // The red mark: the patience meter blinks below it.
    float red = 0.0f;
    // Patience taken from every other present customer when one makes a scandal.
    float scandalEffect = 0.0f;
    // Seconds the status bubble shows "scandal" after a scandal.
    float scandalBubbleTime = 0.0f;
    // Read, without effect.
    float critical = 0.0f;
    float reminderTimeout = 0.0f;
    float alphaBlendTime = 0.0f;
};

struct ClientParams
{
    int idleStopFrame = 0;
    float idleRestartMin = 0.0f;
    float idleRestartMax = 0.0f;
    // Patience lost per second while waiting.
    float patienceSpeed = 0.0f;
    // Seconds of thinking before the next order is ready; 0 = none.
    float decisionTime = 0.0f;
    // Seconds a seated group eats.
    float eatingTime = 0.0f;
    // Payment at green, yellow and red patience.
    int greenPrice = 0;
    int yellowPrice = 0;
    int redPrice = 0;
    // Penalty (a positive number) when the customer leaves unhappy.
    int loss = 0;
    // At or below this patience the customer makes scandals, one per interval.
    float scandalLevel = 0.0f;
    float scandalInterval = 0.0f;
    // Read, without effect.
    float bonusTimeout = 0.0f;
    // Patience gained when a seated group starts eating or a standing customer has paid.
    float bonusPatience = 0.0f;

    // Set by a level override; the values it replaced, put back when the level is unloaded.
    bool overridden = false;
    float savedPatienceSpeed = 0.0f;
    int savedGreenPrice = 0;
    int savedYellowPrice = 0;
    int savedRedPrice = 0;
    int savedLoss = 0;
    // Patience of a newly spawned customer of this skin while overridden.
    float startPatience = 100.0f;
};

// Reads the "clients" element under the root of "cfg\cfg.xml": the patience levels and a record
// per "client" child keyed by "name" (a child without one is skipped; a later record of a name
// does not replace the first). The table is emptied first.
void LoadClientsConfig(XmlNode cfgRoot);
// Empties the record table (the patience levels stay).
void UnloadClientTable();
// The record of a skin, or null with "ERROR: Undefined client skin name: '<skin>'".
ClientParams* FindClientParams(const std::string& skin);
// The record of a skin, or null, silently.
ClientParams* PeekClientParams(const std::string& skin);
const std::map<std::string, ClientParams>& GetClientTable();
// What a walk-out adds to the money: minus the loss. The loss is read as any 32-bit number, and
// minus the smallest one has no 32-bit value: it gives the largest.
int WalkOutPenalty(int loss);
const ClientPatienceLevels& GetClientPatienceLevels();
