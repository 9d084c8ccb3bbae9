// The game a study is about: the built-in game, a shipped one, or a game file, with any prizes the
// command line sets.
#pragma once

#include "apps/study/study_options.h"
#include "engine/game_model.h"

#include <optional>
#include <string>

// The model of the game the options name, or empty with error set to one line: a game file's
// "FILE:LINE: what is wrong", or what is wrong with a --prize.
// A --budget sets the options' tickets to those it buys.
std::optional<engine::GameModel> chooseGame(StudyOptions& options, std::string& error);

// The shipped games, one line each, for --list-games.
std::string shippedGamesText();
