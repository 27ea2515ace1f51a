// Lives in the assembly of "m_AssemblyNames" entry 1, which the player never loads.
public class SkippedScript
{
}
