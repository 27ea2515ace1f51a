// The class names the front-end scripts of the script-language module look
// their scroll lists up by (GetComponent(string)); each equals that module's
// class name.
public static class FrontEndNames
{
    public const string ScrollList = "ScrollList";
    public const string ScrollList2D = "ScrollList2D";
}
