/* A shared module that loads but is no CLAP plug-in: it exports no clap_entry. */
int korvane_not_a_plugin(void) { return 0; }
