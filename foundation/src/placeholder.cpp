namespace talvex { int foundationPlaceholder() { return 0; } }
