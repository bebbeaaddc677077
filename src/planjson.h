// A plan's figures as JSON, for scripts and spreadsheets. fleetplan and
// fleetcheck write the same objects, so one reader takes either file.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "answers.h"
#include "summary.h"

// ---- The parts both programs write ----
nlohmann::ordered_json summaryjson(const Summary &summary);
nlohmann::ordered_json costsjson(const CostParts &costs);
nlohmann::ordered_json entryjson(const EntryRow &row);
// The answers as the flags name them: window, search, substitution, buy.
nlohmann::ordered_json answersjson(const Answers &answers);

// ---- fleetplan's file ----
// The program, the files, the answers, the summary (with the planning time
// of `summary`), the cost by kind and every entry.
std::string planjson(const Answers &answers, const PlanFigures &figures, const Summary &summary);
