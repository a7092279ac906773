// The JUCE module sources are added to the library by its link to the module targets;
// this file only gives the library a source of its own.
