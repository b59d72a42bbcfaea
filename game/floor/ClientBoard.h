#pragma once

// What the customers change on the game board: the money a payment or a penalty moves, a life
// of a survival run lost to an unhappy customer, and the flag of a career level whose VIP left
// unhappy. The board lies above the customers, so it installs its implementation with
// SetClientBoard while it exists; without one, the calls do nothing.

class ClientBoard
{
public:
    virtual ~ClientBoard() = default;

    // Adds the amount (negative for a penalty) to the level's money.
    virtual void AddMoney(int amount);
    // An unhappy customer left: survival takes a life.
    virtual void ApplySurvivalLifeLoss();
    // A VIP left unhappy.
    virtual void SetVipLost();
};

// Installs the board (null restores the default); returns the previous one (null for the
// default).
ClientBoard* SetClientBoard(ClientBoard* board);
// The installed board, else the default that does nothing.
ClientBoard& GetClientBoard();
