using System.Runtime.CompilerServices;

// The script host's managed tests check the language runtime's registry.
[assembly: InternalsVisibleTo("TestScripts")]
