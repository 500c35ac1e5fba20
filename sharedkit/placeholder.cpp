// Does nothing; it only defines one externally visible symbol.
void ip_sharedkit_placeholder() {}
