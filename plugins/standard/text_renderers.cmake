# Sources of the plain-text and rich-text renderers, their base and printing.
target_sources(korvel_standard PRIVATE
)
