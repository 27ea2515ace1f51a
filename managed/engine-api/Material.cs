namespace VeltoEngine
{
    // Handle of a material: a shader with the property values it is drawn with.
    // TODO: the material's members come with the material and shader calls.
    public class Material : Object
    {
    }
}
