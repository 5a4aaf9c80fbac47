// The command line of tindel-rank.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "midi/midiMelody.h"
#include "ranking/ranking.h"

enum class Format { tsv, csv, json };
enum class ProgressMode { terminal, always, never };

// --shard I/N: the I-th (from 1) of N equal shares of the queries.
struct Shard {
    std::size_t index = 1;
    std::size_t count = 1;
};

// What the command line asks for.
struct Command {
    bool help = false;
    bool version = false;
    std::string query;        // the QUERY operand; empty with --queries or --notes
    std::string notes;        // --notes TEXT: the query typed as notes; empty without
    std::string queryFolder;  // --queries FOLDER
    Shard shard;              // --shard I/N; 1/1 without
    std::vector<std::string> collections;
    tindel::RankOptions rank;  // measure, -k, -n (limit 0 for --all), --no-prune, -j
    Format format = Format::tsv;
    bool matrix = false;
    tindel::detail::MidiChoice midi;
    std::vector<std::string> extensions;  // --ext LIST: the only ones read in folders
    ProgressMode progress = ProgressMode::terminal;
    bool quiet = false;
    std::string page;  // --html FILE: the page of the results; empty without
    bool index = true;  // databases: candidates through their index (--no-index: every melody)
    std::optional<std::size_t> maxNotes;  // --max-notes N; the default for the machine without
};

// The command of the arguments args (without the program name). Throws cli::UsageError
// (cli/commandLine.h) for an unknown option, a missing or bad value, options that do not go
// together, or missing operands (none are needed with --help or --version).
Command parseCommand(const std::vector<std::string>& args);

// The text that --help prints: the synopsis and every option.
extern const char* const usageText;
