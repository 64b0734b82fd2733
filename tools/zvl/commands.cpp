// The command table: names, arguments, options and help texts of every
// command, and the run function of each one that is available.
//
// What each command is built on:
//   count, export, document            OPEN, RECORDS/KEYRECORDS, SETFILE/SETKEY,
//                                      NEXT, BLOBSIZE/BLOBGET, STREAM/FLUSH
//   create                             OPEN, CREATE
//   import                             OPEN, ADD, STREAM/FLUSH,
//                                      LOGOUT/COMMIT/ROLLBACK, BLOBSETPROPERTY/BLOBSET
//   info, tables, schema, check        the engine, read under a reader's access
//                                      bracket; check adds the integrity checker
//   build, pack, empty, remove         BUILD/BUILDKEY, PACK, EMPTY, REMOVE
//   copy, rename                       COPY, RENAME
#include "commands.h"

namespace zvl::tool {

// Describes the tool's commands as data, so that one row ties a command's name and argument limits
// to its help text, its options and the function that does the work. The rows are built on the
// first call and kept in a function-local static, which later calls hand out again without
// rebuilding. Control leaves this code through the function stored in a row: it takes the parsed
// Invocation and returns the exit status. A row's texts and its run function are joined by nothing
// but their place in the row, so a change to what a command does or accepts has to be made in
// both.
const std::vector<CommandInfo>& Commands() {
    // A row is filled by position: name, argument pattern, fewest and most arguments, summary,
    // long help, options, run function and, in some rows, a closing false. Import's "FILE!TABLE
    // [CSV]" has 1, 2 because the CSV may be left out; copy's "SOURCE DEST" has 2, 2. An option
    // with nullptr in second place is a bare switch, like "yes"; otherwise that text names its
    // value, like "LABEL" for "key". The closing false stands on the commands that commands.h
    // lists apart from those over the driver's entry point; other rows take the member's default.
    // Adjacent help literals join into one string, so each line needs its own \n.
    static const std::vector<CommandInfo> table = {
        {"tables", "FILE", 1, 1, "list the tables of a data file with their record counts",
         "Prints one line per table of FILE: its name and its number of records.\n"
         "Reads the file without changing it, inside a reader's access bracket, so\n"
         "it is safe beside a running program.\n",
         {}, RunTables, false},
        {"schema", "FILE!TABLE", 1, 1, "print a table's stored definition as JSON",
         "Prints the definition the data file keeps for the table: its fields\n"
         "(name, type, offset, size, elements, overlay, decimals, picture), memos\n"
         "(name, label, size, binary) and keys (name, label, components with their\n"
         "direction, duplicates, case_insensitive, omit_blank, index,\n"
         "runtime_index), in the form 'zvl create' reads. Reads the file without\n"
         "changing it, inside a reader's access bracket.\n",
         {}, RunSchema, false},
        {"create", "FILE!TABLE SCHEMA.json", 2, 2, "create a table from a JSON schema",
         "Reads the schema (the form 'zvl schema' prints), checks it completely -\n"
         "every field, memo and key, and the declaration the driver builds from it -\n"
         "and only then creates the table; 'zvl schema' of the new table prints an\n"
         "equal JSON. An existing table of that name is left alone unless --replace\n"
         "is given, because creating a table over it empties it.\n",
         {{"replace", nullptr, "re-create an existing table, discarding its records"}}, RunCreate},
        {"import", "FILE!TABLE [CSV]", 1, 2, "add the records of a CSV file to a table",
         "Reads CSV (RFC 4180) from the file CSV, or from standard input when it is\n"
         "left out or \"-\". The first row names the columns (field and memo names,\n"
         "ignoring case); columns left out are blank or zero; a column the table\n"
         "does not have is an error before anything is added. Each record is added\n"
         "with one ADD. A refused record is reported with its line number and the\n"
         "reason and the import goes on unless --stop-on-error is given. With\n"
         "--transaction an import that stops early is rolled back and keeps none\n"
         "of its records. With --stream the records added are committed in\n"
         "batches, whenever the changes the stream holds in memory reach the\n"
         "driver's limit, and at the end; a batch whose commit fails (a full disk)\n"
         "is lost, and the import stops there, saying how many records are stored\n"
         "and the input line to resume from. The last line is 'N added, M\n"
         "refused', N the records stored; the exit status is 0 when nothing was\n"
         "refused, 1 otherwise.\n",
         {{"stream", nullptr, "add inside STREAM ... FLUSH: committed in batches and at the end (faster)"},
          {"schema", "SCHEMA.json", "declare the table with this schema instead of its stored definition"},
          {"transaction", nullptr, "add inside one transaction, committed together at the end"},
          {"stop-on-error", nullptr, "stop at the first refused record"}},
         RunImport},
        {"export", "FILE!TABLE", 1, 1, "write a table's records as CSV or JSON lines",
         "Writes every record with its memos to standard output: CSV with a header\n"
         "row of column names, or with --json one JSON object per line. Records come\n"
         "in record order, or in the order of the key with --key. Text is UTF-8;\n"
         "binary memos are base64. With --stream the whole export is one reader's\n"
         "access bracket: faster, and every record comes from one committed state,\n"
         "but programs that change the file wait until the export ends.\n",
         {{"key", "LABEL", "in the order of this key"}, {"json", nullptr, "JSON lines instead of CSV"},
          {"stream", nullptr, "read inside STREAM ... FLUSH (faster, one consistent state; writers wait)"},
          {"schema", "SCHEMA.json", "declare the table with this schema instead of its stored definition"}},
         RunExport},
        {"document", "DESCRIPTION.json", 1, 1, "write several tables as one JSON document, children nested",
         "Reads the description (a JSON file, or standard input for \"-\"; see the\n"
         "manual page) and writes one JSON object to standard output: the members\n"
         "of its \"head\", then one member per part holding an array of the part's\n"
         "records, as 'zvl export --json' writes them. A part's child tables are\n"
         "nested: each record gets one more member per child, the array of the\n"
         "child's records whose link column holds the same text as the record's\n"
         "parent column. Each table is read in record order inside its own STREAM\n"
         "... FLUSH (one committed state per table; writers of that table wait\n"
         "meanwhile). The child tables are held in memory while their parent is\n"
         "written. The last line on standard error counts each part's records:\n"
         "'written: MEMBER N, ...'.\n",
         {}, RunDocument},
        {"count", "FILE!TABLE", 1, 1, "print the number of records of a table",
         "Prints the table's number of records, or with --key the number of entries\n"
         "of that key.\n",
         {{"key", "LABEL", "count the entries of this key"}, {"schema", "SCHEMA.json", "declare the table with this schema instead of its stored definition"}}, RunCount},
        {"info", "FILE", 1, 1, "show the header facts of a data file",
         "Shows the change count, the last id, the root page, the data end, the\n"
         "regions in use, the number of pages, whether a log is pending (an\n"
         "interrupted commit the next open completes), whether the file is\n"
         "enciphered (its header check fails without the owner password), and\n"
         "whether the header passes its check, then the tables with their record\n"
         "counts. Never changes FILE; reads under the reader's lock. Exit status\n"
         "0 for a sound header or an empty file, 1 for a file that is not a data\n"
         "file, cannot be read with the password given, or fails the check, 2 when\n"
         "it cannot be opened.\n",
         {}, RunInfo, false},
        {"check", "FILE", 1, 1, "check a data file's integrity",
         "Runs the engine's integrity checker over FILE (header, regions, pending\n"
         "log, every page and slot, and the tree: key order, separators, levels,\n"
         "counts, size estimates), then the table-level checks: each table's record\n"
         "count against its records; every entry of every maintained key naming an\n"
         "existing record and holding that record's encoded key value; every record\n"
         "in every maintained key (blank values of omit-blank keys, and records from\n"
         "a key's build-from number on, excepted); each key's count; memo chunks\n"
         "belonging to existing records, numbered without gaps. Prints every fault.\n"
         "Exit status 0 when the file is sound, 1 when faults were found, 2 when it\n"
         "cannot be opened. Reads the file without changing it, inside a reader's\n"
         "access bracket, so it is safe beside a running program.\n",
         {}, RunCheck, false},
        {"build", "FILE!TABLE", 1, 1, "complete a table's keys",
         "Completes every key of the table (BUILD), or only the key given with\n"
         "--key (BUILDKEY): a key is built from its build-from number on (records\n"
         "APPEND added without entries, an index key's changed records); a\n"
         "complete key is left as it is. With --rebuild every entry of the keys\n"
         "is thrown away first and the keys are made again from the records, which\n"
         "mends the key faults 'zvl check' reports; it runs only over a tree the\n"
         "engine's integrity checker finds sound.\n",
         {{"key", "LABEL", "complete only this key"},
          {"rebuild", nullptr, "make the keys again from the records (mends damaged keys)"}, {"schema", "SCHEMA.json", "declare the table with this schema instead of its stored definition"}}, RunBuild},
        {"pack", "FILE!TABLE", 1, 1, "complete a table's keys and cut its data file back to its data end",
         "Completes the table's keys as build does and cuts the data file back to\n"
         "its data end.\n", {{"schema", "SCHEMA.json", "declare the table with this schema instead of its stored definition"}}, RunPack},
        {"empty", "FILE!TABLE", 1, 1, "delete every record of a table",
         "Deletes every record of the table and keeps its definition. Since the\n"
         "records cannot be brought back, --yes must be given.\n",
         {{"yes", nullptr, "confirm that the records are to be deleted"}, {"schema", "SCHEMA.json", "declare the table with this schema instead of its stored definition"}}, RunEmpty},
        {"remove", "FILE!TABLE", 1, 1, "remove a table (the data file with its last table)",
         "Removes the table from its data file; removing the last table deletes\n"
         "the data file. Since this cannot be undone, --yes must be given.\n",
         {{"yes", nullptr, "confirm the removal"}}, RunRemove},
        {"copy", "SOURCE DEST", 2, 2, "copy a data file or a table",
         "Copies the data file SOURCE to DEST, or, when either names a table\n"
         "(FILE!TABLE), the table into DEST's data file, replacing a table of that\n"
         "name there.\n",
         {{"schema", "SCHEMA.json", "declare the source table with this schema"}}, RunCopy},
        {"rename", "SOURCE DEST", 2, 2, "rename a data file or a table",
         "Renames the data file SOURCE to DEST, or the table SOURCE to DEST (moving\n"
         "it into DEST's data file when that is another file); a table named DEST\n"
         "that exists already is an error.\n",
         {{"schema", "SCHEMA.json", "declare the source table with this schema"}}, RunRename},
        {"backup", "DIR ARCHIVE", 2, 2, "back up every data file of a folder into one archive",
         "Writes every data file of the folder DIR into the zip archive ARCHIVE,\n"
         "taken as one consistent state: each file is opened as a sharing writer and\n"
         "its writer's lock taken (an interrupted commit is completed first), and all\n"
         "are held until the copy ends, so no station changes any of them meanwhile\n"
         "and the copies hold no pending log. Stations that write wait until the\n"
         "backup ends. No lock is waited for while another is held: when a file is\n"
         "busy (a station's transaction), every lock taken is let go and that file\n"
         "is waited for alone, so a station's transaction never deadlocks with a\n"
         "backup; a file busy for longer than --wait seconds (default 60) ends the\n"
         "backup with nothing written. The archive's manifest.json lists the files with their sizes\n"
         "and each table's record count, the program and the time. The archive is\n"
         "written beside ARCHIVE and renamed over it when complete. Exit status 0\n"
         "when the archive was written, 1 when a file could not be backed up, 2 when\n"
         "DIR cannot be read.\n",
         {{"wait", "SECONDS", "how long to wait for a data file another station keeps busy (default 60)"}},
         RunBackup, false},
        {"restore", "ARCHIVE DIR", 2, 2, "restore a folder's data files from a backup archive",
         "Checks the archive before anything is replaced: its manifest, each member\n"
         "(a plain file name, a plain file, the manifest's size; links and folders\n"
         "are refused), and each data file through the same checks as zvl check.\n"
         "Refuses while any station has one of the data files open. The files it\n"
         "replaces are moved into DIR/replaced-DATE-TIME; the others of DIR are left\n"
         "alone. Exit status 0 when restored, 1 when the archive is damaged, the\n"
         "files are in use or a file could not be replaced (what was not changed is\n"
         "said), 2 when ARCHIVE or DIR cannot be opened.\n",
         {}, RunRestore, false},
    };
    // Returns a reference to the one table, not a copy. The vector is const and never grows, so a
    // pointer or reference to a row stays good after the call, until static objects are destroyed
    // at program exit. The language runs the initialisation once even when several threads make
    // the first call together, and building on first use means that a caller running during
    // another file's static initialisation still gets a complete table, which a namespace-scope
    // vector would not promise.
    return table;
}

}  // namespace zvl::tool
