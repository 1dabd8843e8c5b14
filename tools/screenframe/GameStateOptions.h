#pragma once

// The game-state options of screenframe: which story and pack are current,
// what the clock says, and messages broadcast on given frames, for screens
// that read the game database (level select and the others after it).

#include "Utilities/PropertyList.h"

#include <string>
#include <vector>

namespace ScreenFrameGame {

struct Send {
    int id = 0;
    Quendal::PropertyList properties;
    int frame = 1;
};

struct GameOptions {
    int storyline = -1;       // --storyline N
    std::string pack;         // --pack NAME
    bool packSet = false;
    long now = -1;            // --now "YYYY-MM-DD HH:MM:SS", local-shifted seconds
    std::vector<Send> sends;  // --send ID[:key=value[,key=value]]@frame
    int packState = -1;       // --pack-state N: the current story's pack (the villain's unless 1002)
};

// True when key is one of these options; ok turns false when its value does not parse.
bool readGameOption(const char* key, const char* value, GameOptions& options, bool& ok);

// A copy of the shipped database opened as database 1000, the English texts,
// the fonts, and the story, pack, pack state and clock asked for; a shell
// that answers the network test (1034) as connected on Wi-Fi. False (said on standard
// error) when the database cannot be copied or opened.
bool setUpGame(const GameOptions& options);
// Broadcasts the sends of that frame.
void sendDue(const GameOptions& options, int frame);
// When level select is on the stack: each tile's number, stars, state and gift.
void printLevelSelect();
// The story packs' states, one line per frame, when --pack-state was given.
void printPackState(int frame);
// Closes and removes the copy.
void tearDownGame();

}  // namespace ScreenFrameGame
