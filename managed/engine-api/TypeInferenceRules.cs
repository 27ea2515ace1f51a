namespace VeltoEngineInternal
{
    // Type inference rules of the engine's script language; the value names are
    // the rule texts.
    public enum TypeInferenceRules
    {
        TypeReferencedByFirstArgument,
        TypeReferencedBySecondArgument,
        ArrayOfTypeReferencedByFirstArgument,
        TypeOfFirstArgument,
    }
}
