# Sources of the file items: the stored file, its document, renderers, preferences and recovery.
target_sources(korvel_standard PRIVATE
)
