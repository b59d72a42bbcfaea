/*
 * Keeps an unowned pointer to the installed board and falls back on a static ClientBoard with
 * empty methods while it is null.
 */
#include "game/floor/ClientBoard.h"

#include <utility>

namespace {

ClientBoard* gBoard = nullptr;

} // namespace

void ClientBoard::AddMoney(int)
{}

void ClientBoard::ApplySurvivalLifeLoss()
{}

void ClientBoard::SetVipLost()
{}

ClientBoard* SetClientBoard(ClientBoard* board)
{
    return std::exchange(gBoard, board);
}

ClientBoard& GetClientBoard()
{
    static ClientBoard defaults;
    return gBoard ? *gBoard : defaults;
}
