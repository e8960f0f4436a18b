# Tests of the files importer, the import report, the branch exporters and their helpers.
