# Sources of the files importer, the import report, the branch exporters and their helpers.
target_sources(korvel_standard PRIVATE
)
